#include "record/run_record.h"

#include <chrono>
#include <cstdio>

namespace {

struct Name {
  int value;
  const char* name;
};

constexpr Name kRunStates[] = {
    {static_cast<int>(RunState::kRunning), "running"},
    {static_cast<int>(RunState::kCompleted), "completed"},
    {static_cast<int>(RunState::kNoTaxpayer), "noTaxpayer"},
    {static_cast<int>(RunState::kCouldNotStart), "couldNotStart"},
    {static_cast<int>(RunState::kStopped), "stopped"},
    {static_cast<int>(RunState::kAnotherAgentRunning), "anotherAgentRunning"},
    {static_cast<int>(RunState::kUnfinished), "unfinished"},
};

constexpr Name kOutcomes[] = {
    {static_cast<int>(TaxpayerOutcome::kInProgress), "inProgress"},
    {static_cast<int>(TaxpayerOutcome::kCollected), "collected"},
    {static_cast<int>(TaxpayerOutcome::kTasksFailed), "tasksFailed"},
    {static_cast<int>(TaxpayerOutcome::kConfigFailed), "configFailed"},
    {static_cast<int>(TaxpayerOutcome::kNotAuthorised), "notAuthorised"},
    {static_cast<int>(TaxpayerOutcome::kFetchFailed), "fetchFailed"},
    {static_cast<int>(TaxpayerOutcome::kTaxpayerLimit), "taxpayerLimit"},
    {static_cast<int>(TaxpayerOutcome::kMemoryInsufficient), "memoryInsufficient"},
};

constexpr Name kRunLogStates[] = {
    {static_cast<int>(RunLogState::kPending), "pending"},
    {static_cast<int>(RunLogState::kNotNeeded), "notNeeded"},
    {static_cast<int>(RunLogState::kSent), "sent"},
    {static_cast<int>(RunLogState::kNotSent), "notSent"},
};

template <size_t N>
const char* NameOf(const Name (&names)[N], int value) {
  for (const Name& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return "unknown";
}

template <size_t N, class Enum>
bool ValueOf(const Name (&names)[N], const std::string& name, Enum& value) {
  for (const Name& entry : names) {
    if (name == entry.name) {
      value = static_cast<Enum>(entry.value);
      return true;
    }
  }
  return false;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar): the calendar
// arithmetic of the C library differs between the platforms, this does not.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

RunTotals TotalsOf(const RunRecord& record) {
  RunTotals totals;
  for (const TaxpayerRecord& t : record.taxpayers) {
    totals.tasksDone += t.tasksDone;
    totals.tasksFailed += t.tasksFailed;
    totals.uploadsRefused += t.uploadsRefused;
    totals.bytesUploaded += t.bytesUploaded;
    totals.uploadsCompressed += t.uploadsCompressed;
  }
  return totals;
}

bool CompletedWithoutFailure(const RunRecord& record) {
  return record.state == RunState::kCompleted && record.failures == 0;
}

bool IsEndedRun(const RunRecord& record) {
  return record.state != RunState::kRunning && record.state != RunState::kAnotherAgentRunning;
}

namespace {

// Length of the UTF-8 sequence that starts at `text[i]`, or 0 when none well-formed does.
size_t Utf8SequenceLength(const std::string& text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  uint32_t minimum = 0;
  uint32_t codepoint = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, codepoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, codepoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, codepoint = lead & 0x07;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    codepoint = (codepoint << 6) | (c & 0x3F);
  }
  if (codepoint < minimum || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
    return 0;
  }
  return length;
}

}  // namespace

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string CapRecordText(const std::string& utf8) {
  if (utf8.size() <= kMaxRecordTextBytes) return utf8;
  static const std::string kEllipsis = "\xE2\x80\xA6";
  const size_t room = kMaxRecordTextBytes - kEllipsis.size();
  size_t end = 0;
  while (end < utf8.size()) {
    const size_t length = Utf8SequenceLength(utf8, end);
    const size_t step = length == 0 ? 1 : length;
    if (end + step > room) break;
    end += step;
  }
  return utf8.substr(0, end) + kEllipsis;
}

const char* RunStateName(RunState state) { return NameOf(kRunStates, static_cast<int>(state)); }
const char* TaxpayerOutcomeName(TaxpayerOutcome outcome) {
  return NameOf(kOutcomes, static_cast<int>(outcome));
}
const char* RunLogStateName(RunLogState state) {
  return NameOf(kRunLogStates, static_cast<int>(state));
}
bool RunStateFromName(const std::string& name, RunState& state) {
  return ValueOf(kRunStates, name, state);
}
bool TaxpayerOutcomeFromName(const std::string& name, TaxpayerOutcome& outcome) {
  return ValueOf(kOutcomes, name, outcome);
}
bool RunLogStateFromName(const std::string& name, RunLogState& state) {
  return ValueOf(kRunLogStates, name, state);
}

std::string UtcText(int64_t secondsSinceEpoch) {
  int64_t days = secondsSinceEpoch / 86400;
  int64_t rest = secondsSinceEpoch % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t year;
  unsigned month, day;
  CivilFromDays(days, year, month, day);
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02d:%02d:%02dZ", static_cast<long long>(year),
                month, day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60));
  return text;
}

int64_t UtcNowSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::seconds>(now).count();
}

std::string UtcNowText() { return UtcText(UtcNowSeconds()); }

bool ParseUtcText(const std::string& text, int64_t& secondsSinceEpoch) {
  // Exactly "YYYY-MM-DDTHH:MM:SSZ".
  if (text.size() != 20) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char expected = i == 4 || i == 7     ? '-'
                          : i == 10            ? 'T'
                          : i == 13 || i == 16 ? ':'
                          : i == 19            ? 'Z'
                                               : '0';
    if (expected == '0' ? (c < '0' || c > '9') : c != expected) return false;
  }
  auto number = [&text](size_t at, size_t length) {
    int64_t value = 0;
    for (size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  const int64_t month = number(5, 2), day = number(8, 2);
  const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return false;
  }
  secondsSinceEpoch =
      DaysFromCivil(number(0, 4), static_cast<unsigned>(month), static_cast<unsigned>(day)) *
          86400 +
      hour * 3600 + minute * 60 + second;
  return true;
}
