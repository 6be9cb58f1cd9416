// Splits a command line of the headless driver into words: blanks separate words;
// "double quotes" keep blanks; inside quotes \" \\ \n and \t stand for themselves.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> SplitCommandWords(const std::string& line);
