# cmake -DROOT=<dir> -DCASES=a;b -P make_link_trees.cmake
# Makes one tree of directories and symbolic links per case below ROOT (see
# link_tree.h). Tests under Wine cannot make links themselves.
file(REMOVE_RECURSE ${ROOT})
foreach(case IN LISTS CASES)
  set(dir ${ROOT}/${case})
  file(WRITE ${dir}/outside/keep.txt "keep")
  file(WRITE ${dir}/outside/sub/deep.txt "deep")
  file(WRITE ${dir}/work/own.tmp "own")
  file(WRITE ${dir}/work/sub/own.tmp "own")
  file(CREATE_LINK ../outside ${dir}/work/dirlink SYMBOLIC)
  file(CREATE_LINK ../../outside ${dir}/work/sub/nested SYMBOLIC)
  file(CREATE_LINK ../outside/keep.txt ${dir}/work/filelink SYMBOLIC)
  file(CREATE_LINK ../../outside/sub/deep.txt ${dir}/work/sub/filelink SYMBOLIC)
endforeach()
