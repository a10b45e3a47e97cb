// The forms quillmark.ini's [DEPLOY] values must have, without reading anything: the agent checks
// the file with them and the setup helper checks what it will write, so both accept the same.
#pragma once

#include <string>

bool IsContentKeyText(const std::string& text);  // 39 Base64-alphabet characters
bool IsLowerHexAppId(const std::string& text);   // 32 lower-case hexadecimal characters
bool IsServiceUrl(const std::string& text);      // https:// (the cloud speaks HTTPS only)
bool IsLocalClientUrl(const std::string& text);  // http://
// http://, socks5:// or socks5h:// and host[:port] (1 to 65535), no user name or password.
bool IsProxyAddress(const std::string& text);
// True when a well-formed proxy address names its port (without one, libcurl takes 1080).
bool ProxyNamesPort(const std::string& text);
