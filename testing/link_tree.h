// Trees of directories and symbolic links for the tests of the removal
// routines. Each case has its own:
//   <case>\outside\keep.txt, <case>\outside\sub\deep.txt   what links point to
//   <case>\work\own.tmp, <case>\work\sub\own.tmp           the tree's own files
//   <case>\work\dirlink -> ..\outside
//   <case>\work\sub\nested -> ..\..\outside
//   <case>\work\filelink -> ..\outside\keep.txt
//   <case>\work\sub\filelink -> ..\..\outside\sub\deep.txt
// Natively the test makes the tree; a program under Wine cannot make a link,
// so CTest's setup (make_link_trees.cmake) makes every case beforehand in
// the directory that the environment variable ZV_LINK_TREES names.
#pragma once

#include <string>

// The path of the case's directory, components separated by "\"; empty
// (with a test failure) when it cannot be had.
std::string LinkTree(const std::string &caseName);
// Whether what the links point to is all there, unchanged.
bool LinkTargetsIntact(const std::string &tree);
// Removes a tree that LinkTree made natively (none under Wine: CTest's setup
// makes them again for each run).
void RemoveLinkTree(const std::string &tree);
