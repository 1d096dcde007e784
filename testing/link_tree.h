// Trees of directories and symbolic links for the tests of the routines that
// remove, delete or write files. Each case has its own:
//   <case>\outside\keep.txt, <case>\outside\sub\deep.txt   what links point to
//   <case>\outside\empty\, <case>\outside\empty.txt         empty targets
//   <case>\work\own.tmp, <case>\work\sub\own.tmp           the tree's own files
//   <case>\work\dirlink -> ..\outside
//   <case>\work\emptydirlink -> ..\outside\empty
//   <case>\work\sub\nested -> ..\..\outside
//   <case>\work\filelink -> ..\outside\keep.txt
//   <case>\work\emptyfilelink -> ..\outside\empty.txt
//   <case>\work\sub\filelink -> ..\..\outside\sub\deep.txt
//   <case>\work\dangling -> ..\outside\missing
//   <case>\work\MimeMail.dat -> ..\outside\keep.txt
//   <case>\work\sub\MimeMail.dat -> ..\..\outside
//   <case>\worklink -> outside, <case>\emptyworklink -> outside\empty
// Natively the test makes the tree; a program under Wine cannot make a link,
// so CTest's setup (make_link_trees.cmake) makes every case beforehand in
// the directory that the environment variable ZV_LINK_TREES names.
#pragma once

#include <string>

// The path of the case's directory, components separated by "\"; empty
// (with a test failure) when it cannot be had.
std::string LinkTree(const std::string &caseName);
// Whether what the links point to is all there, unchanged: the two files
// with their texts, the empty file and the empty directory.
bool LinkTargetsIntact(const std::string &tree);
// Removes a tree that LinkTree made natively (none under Wine: CTest's setup
// makes them again for each run).
void RemoveLinkTree(const std::string &tree);
