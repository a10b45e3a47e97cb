// Content keys: the SM4 keys of the packet content, derived from the deployment key texts.
#pragma once

#include <string>

// Base64-decodes the 32 characters of `keyText` from offset 4 (the first four and the last three
// characters never take part) into 24 bytes, of which SM4 uses the first 16. False with `error`
// set when the text is too short or the bytes cannot be produced.
bool DeriveContentKey(const std::string& keyText, std::string& key, std::string& error);

// Read the deployment settings anew and derive the key of the collection interfaces or of the run
// log. Nothing is cached; a settings failure leaves its text (naming the key) in `error`.
bool CollectContentKey(std::string& key, std::string& error);
bool RunLogContentKey(std::string& key, std::string& error);
