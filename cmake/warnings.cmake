# Every target of ours gets the same warning set; CI turns them into errors.
add_library(kazoemi_warnings INTERFACE)
target_compile_options(kazoemi_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  $<$<BOOL:${KAZOEMI_WERROR}>:-Werror>)

if(KAZOEMI_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
