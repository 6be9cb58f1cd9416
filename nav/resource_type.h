// What an address asks for, decided by the extension of its path.
#pragma once
#include <string>

constexpr int kResourcePage = 100;
constexpr int kResourcePicture = 102;
constexpr int kResourceArchive = 105;
constexpr int kResourceProgram = 106;

int GetResourceType(const std::u16string& path);
