// The in-memory registry tree and its REGEDIT4 text form.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RegValueData {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

struct RegNode {
    std::u16string name;
    std::vector<RegValueData> values;
    std::vector<std::unique_ptr<RegNode>> children;

    RegNode* Child(std::u16string_view childName, bool create);
    RegValueData* Value(std::u16string_view valueName, bool create);
};

struct RegTree {
    RegNode currentUser;
    RegNode localMachine;
};

// Parses REGEDIT4 text; false (with the line number in `errorLine`) when it is not one.
bool ParseRegistryText(const std::string& text, RegTree& tree, int& errorLine);
std::string FormatRegistryText(const RegTree& tree);
