# CMake generated Testfile for 
# Source directory: /work/main/engine/math
# Build directory: /work/main/build/debug/engine/math
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
