#include "platform/event_log.h"

#include <windows.h>

#include "platform/codepage.h"
#include "platform/win32/event_text.h"
#include "platform/win32/system_message.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr wchar_t kEventSource[] = L"Quillmark";

WORD EventTypeOf(EventType type) {
  switch (type) {
    case EventType::kError:
      return EVENTLOG_ERROR_TYPE;
    case EventType::kWarning:
      return EVENTLOG_WARNING_TYPE;
    case EventType::kInformation:
      break;
  }
  return EVENTLOG_INFORMATION_TYPE;
}

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

std::wstring CapEventInsertion(const std::wstring& text) {
  if (text.size() <= kMaxEventInsertionChars) return text;
  // The note is at most this long: " [... 4294967295 more characters]".
  constexpr size_t kNoteRoom = 48;
  size_t keep = kMaxEventInsertionChars - kNoteRoom;
  if (IsHighSurrogate(text[keep - 1])) --keep;
  return text.substr(0, keep) + L" [... " + std::to_wstring(text.size() - keep) +
         L" more characters]";
}

bool ReportToEventLog(uint32_t messageId, EventType type,
                      const std::vector<std::string>& insertions, std::string* error) {
  // The setup program registers the source with this executable as its message file; without
  // the registration the event is still logged, with the insertion strings only.
  HANDLE source = RegisterEventSourceW(nullptr, kEventSource);
  if (source == nullptr) {
    if (error != nullptr) *error = WideToAnsi(SystemMessage(GetLastError()));
    return false;
  }
  std::vector<std::wstring> wide;
  wide.reserve(insertions.size());
  for (const std::string& text : insertions) {
    const std::u16string units = MultiByteToUtf16(kCodePageUtf8, text);
    wide.push_back(CapEventInsertion(std::wstring(units.begin(), units.end())));
  }
  std::vector<LPCWSTR> strings;
  for (const std::wstring& text : wide) strings.push_back(text.c_str());
  const BOOL reported = ReportEventW(source, EventTypeOf(type), 0, messageId, nullptr,
                                     static_cast<WORD>(strings.size()), 0,
                                     strings.empty() ? nullptr : strings.data(), nullptr);
  if (!reported && error != nullptr) *error = WideToAnsi(SystemMessage(GetLastError()));
  DeregisterEventSource(source);
  return reported != 0;
}
