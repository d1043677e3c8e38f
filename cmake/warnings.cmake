# SPDX-License-Identifier: MIT
# Every target of ours gets the same warning set; CI turns them into errors.
add_library(kazoemi_warnings INTERFACE)
target_compile_options(kazoemi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  $<$<BOOL:${KAZOEMI_WERROR}>:-Werror>)

# AddressSanitizer and UndefinedBehaviorSanitizer for everything built here; undefined behaviour
# stops the program at the first finding instead of printing and going on. The library's own
# checks (an index past a vector's size but within its capacity, a front() of an empty string)
# catch what the address checks cannot see.
# The one check left out is that of an object's dynamic type (vptr): to read an object's type it
# needs a pipe, and in a process out of descriptors, which the tests of a low descriptor limit bring
# about on purpose, it takes a sound object for one with no type and stops the run.
if(KAZOEMI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr
                      -fno-omit-frame-pointer)
  add_compile_definitions(_GLIBCXX_ASSERTIONS)
  add_link_options(-fsanitize=address,undefined)
endif()

# ThreadSanitizer, for the parts that run on several threads (the read-ahead of the survey run and
# the report document built next to it). It cannot be combined with AddressSanitizer.
if(KAZOEMI_TSAN)
  if(KAZOEMI_SANITIZE)
    message(FATAL_ERROR "KAZOEMI_TSAN and KAZOEMI_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
