#pragma once
// Random GUID texts: the message ids of every packet and the names that must
// not repeat.
//
// Thread contract: safe from any thread.

#include <string>

// A new random (version 4) GUID as 36 upper-case characters in the groups
// 8-4-4-4-12, without braces; empty when no random source works.
std::string NewGUIDText();
