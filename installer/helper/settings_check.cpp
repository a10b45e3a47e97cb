#include "settings_check.h"

#include <windows.h>

#include "local/setting_forms.h"
#include "platform/win32/wide_text.h"

namespace setup {

namespace {

bool IsBase64Char(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         c == L'+' || c == L'/';
}

bool IsLowerHexChar(wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); }

// Characters of an address (RFC 3986): no spaces, quotes or control characters.
bool IsUrlChar(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') ||
         (c < 0x80 && wcschr(L"-._~:/?#[]@!$&'()*+,;=%", c) != nullptr && c != L'\0');
}

template <typename Predicate>
bool AllChars(const std::wstring& text, Predicate isAllowed) {
  for (wchar_t c : text) {
    if (!isAllowed(c)) return false;
  }
  return true;
}

bool IsBase64Text(const std::wstring& text) { return AllChars(text, IsBase64Char); }

bool IsLowerHexText(const std::wstring& text) { return AllChars(text, IsLowerHexChar); }

// One of `schemes` (case-sensitive, as the agent compares them), something after it, and only
// address characters.
bool IsAddress(const std::wstring& text, std::initializer_list<const wchar_t*> schemes) {
  if (!AllChars(text, IsUrlChar)) return false;
  for (const wchar_t* scheme : schemes) {
    const size_t length = wcslen(scheme);
    if (text.compare(0, length, scheme) == 0) return text.size() > length;
  }
  return false;
}

// The cloud services speak HTTPS only.
bool IsServiceUrl(const std::wstring& text) { return IsAddress(text, {L"https://"}); }

// The local client is called over plain HTTP on purpose (loopback only).
bool IsLocalClientUrl(const std::wstring& text) { return IsAddress(text, {L"http://"}); }

bool IsProxy(const std::wstring& text) {
  return IsAddress(text, {L"http://", L"socks5://", L"socks5h://"});
}

// Setup copies it into the install folder: a file it can find from where it runs.
bool IsExistingFile(const std::wstring& text) {
  if (!IsFullPath(text)) return false;
  const DWORD attributes = GetFileAttributesW(text.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A value is well-formed when it passes the rule's own check on its UTF-16 characters (which
// leaves only ASCII) and then the agent's own check of quillmark.ini, so setup never writes a
// value the agent refuses.
struct Rule {
  const wchar_t* name;
  const std::wstring DeploySettings::*value;
  bool required;
  bool (*isWellFormed)(const std::wstring&);
  bool (*agentAccepts)(const std::string&);  // nullptr: the agent has no check of its form
  const wchar_t* expected;                   // "it must be ..."
};

const Rule kRules[] = {
    {L"COLLECT_KEY", &DeploySettings::collectKey, true, IsBase64Text, IsContentKeyText,
     L"39 Base64-alphabet characters"},
    {L"LOG_KEY", &DeploySettings::logKey, true, IsBase64Text, IsContentKeyText,
     L"39 Base64-alphabet characters"},
    {L"INFOQRY_APPID", &DeploySettings::infoQueryAppId, true, IsLowerHexText, IsLowerHexAppId,
     L"32 lower-case hexadecimal characters"},
    {L"URL_D", &DeploySettings::urlD, true, IsServiceUrl, ::IsServiceUrl,
     L"an https address (https://host[:port]) without spaces"},
    {L"URL_YKP", &DeploySettings::urlYkp, true, IsServiceUrl, ::IsServiceUrl,
     L"an https address (https://host[:port]) without spaces"},
    {L"LOCAL_CLIENT_URL", &DeploySettings::localClientUrl, false, IsLocalClientUrl,
     ::IsLocalClientUrl, L"an http address (http://host:port) without spaces"},
    {L"PROXY", &DeploySettings::proxy, false, IsProxy, IsProxyAddress,
     L"a proxy address (http://host[:port], socks5://host[:port] or socks5h://host[:port]) "
     L"without spaces"},
    {L"CA_BUNDLE", &DeploySettings::caBundle, false, IsExistingFile, nullptr,
     L"an existing PEM file: its full path, or a name in the package's folder"},
};

std::wstring MissingText(const std::wstring& name, SettingsSource source) {
  switch (source) {
    case SettingsSource::kSetupParameters:
      return L"The setting " + name + L" is missing (/" + name + L"=...).";
    case SettingsSource::kMsiProperties:
      return L"The setting " + name + L" is missing (" + name + L"=...).";
    case SettingsSource::kFile:
      break;
  }
  return L"The setting " + name + L" is missing from [DEPLOY] of the settings file.";
}

}  // namespace

const std::pair<const wchar_t*, std::wstring DeploySettings::*> DeploySettings::kFields[8] = {
    {L"COLLECT_KEY", &DeploySettings::collectKey},
    {L"LOG_KEY", &DeploySettings::logKey},
    {L"INFOQRY_APPID", &DeploySettings::infoQueryAppId},
    {L"URL_D", &DeploySettings::urlD},
    {L"URL_YKP", &DeploySettings::urlYkp},
    {L"CA_BUNDLE", &DeploySettings::caBundle},
    {L"LOCAL_CLIENT_URL", &DeploySettings::localClientUrl},
    {L"PROXY", &DeploySettings::proxy},
};

std::vector<std::pair<std::wstring, std::wstring>> DeploySettings::Pairs() const {
  std::vector<std::pair<std::wstring, std::wstring>> pairs;
  for (const auto& field : kFields) pairs.emplace_back(field.first, this->*field.second);
  return pairs;
}

bool DeploySettings::Empty() const {
  for (const auto& pair : Pairs()) {
    if (!pair.second.empty()) return false;
  }
  return true;
}

SettingsProblem FindSettingsProblem(const DeploySettings& settings, SettingsSource source) {
  for (const Rule& rule : kRules) {
    const std::wstring& value = settings.*rule.value;
    if (value.empty()) {
      if (rule.required) return {MissingText(rule.name, source), rule.name, true};
      continue;
    }
    if (value.size() > kMaxSettingLength) {
      return {std::wstring(L"The setting ") + rule.name + L" is longer than " +
                  std::to_wstring(kMaxSettingLength) + L" characters.",
              rule.name};
    }
    if (!rule.isWellFormed(value) ||
        (rule.agentAccepts != nullptr && !rule.agentAccepts(WideToMultiByte(CP_UTF8, value)))) {
      return {std::wstring(L"The setting ") + rule.name + L" is malformed: it must be " +
                  rule.expected + L".",
              rule.name};
    }
  }
  return {};
}

std::wstring CheckSettings(const DeploySettings& settings, SettingsSource source) {
  return FindSettingsProblem(settings, source).text;
}

bool IsFullPath(const std::wstring& path) {
  return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.rfind(L"\\\\", 0) == 0;
}

std::wstring InPackageFolder(const std::wstring& path, const std::wstring& folder) {
  const bool driveOrRoot = (path.size() >= 2 && path[1] == L':') || path.rfind(L"\\", 0) == 0;
  if (path.empty() || folder.empty() || IsFullPath(path) || driveOrRoot) return path;
  std::wstring base = folder;
  while (!base.empty() && base.back() == L'\\') base.pop_back();
  return base + L"\\" + path;
}

std::wstring ReadSettingsFile(const std::wstring& path, const wchar_t* parameterName,
                              DeploySettings& settings) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (!IsFullPath(path) || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::wstring(L"The settings file given with ") + parameterName +
           L" must be an existing file: its full path, or a name in the package's folder.";
  }
  // No value holds a line break: this default tells a key that is absent from an empty one.
  const wchar_t kAbsent[] = L"\n";
  size_t found = 0;
  for (const auto& field : DeploySettings::kFields) {
    // One character more than a value may hold: a longer one is refused, never used cut.
    std::wstring value(kMaxSettingLength + 2, L'\0');
    const DWORD length = GetPrivateProfileStringW(L"DEPLOY", field.first, kAbsent, &value[0],
                                                  static_cast<DWORD>(value.size()), path.c_str());
    value.resize(length);
    if (value == kAbsent) continue;
    ++found;
    settings.*field.second = value;
  }
  if (found == 0) return L"The settings file " + path + L" has no [DEPLOY] section with settings.";
  return std::wstring();
}

}  // namespace setup
