// The frameset scanner and layout: finds the frameset and frame tags of a page, gives
// every one a rectangle in a 1024 x 768 frameset space, and answers them in document
// order. Pure text work: no window, no document.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint16_t kFramesetWidth = 1024;
constexpr uint16_t kFramesetHeight = 768;
// Cells laid out per frameset, and framesets followed inside one another.
constexpr uint32_t kMaxFramesetCells = 20;
constexpr int kMaxFramesetDepth = 64;

struct FrameNode {
    // A frameset: its tag from '<' to the first '>', lowercased. A frame: its source
    // address as written in the page, or "about:blank".
    std::string text;
    bool isFrameset = false;
    uint32_t cellCount = 0;   // a frameset's cells that hold a node (its direct children)
    uint32_t nodesInside = 0; // a frameset's nodes after it that belong to it, at any depth
    uint16_t width = kFramesetWidth;
    uint16_t height = kFramesetHeight;
    uint16_t x = 0;
    uint16_t y = 0;
};
using FrameNodeList = std::vector<FrameNode>;

// True when the text holds "<frameset", "<Frameset" or "<FRAMESET".
bool ContainsFrameset(const char* text, std::size_t length);
// Scans the first frameset of the text with everything inside it and lays it out.
// False (and `nodes` empty) when the text yields no frameset node.
bool ParseFrameset(const char* text, std::size_t length, FrameNodeList& nodes);

// The steps, for the tests.
uint32_t CountCells(const std::string& lowercasedTag);
std::string GetFrameSource(const std::string& tag);
void LayoutFrameset(FrameNodeList& nodes, std::size_t index);
