#pragma once
// URL splitting, on curl's URL API: the one routine of the shared units that
// links libcurl (target pellox_url), so that only what splits URLs does.

#include <cstdint>
#include <string>

// Any output may be null. Raises EOSError when the URL does not parse.
void CrackUrl(const std::string& AUrl, std::string* VScheme, std::string* VHost, std::string* VUser,
              std::string* VPassword, std::string* VPath, std::string* VExtraInfo, uint16_t* VPort);
