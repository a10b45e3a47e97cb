// The transport's texts for HTTP statuses.
#pragma once

#include <string>

// "<status>-<text of the status class>", at most 127 bytes.
std::string HttpStatusText(long status);

// Appended to the text of every failed transfer or rejected status.
inline constexpr const char kCheckNetworkSuffix[] = ",请检查网络设置并重新连接!";
