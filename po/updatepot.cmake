# SPDX-License-Identifier: MIT
# cmake -DNEW=fresh.pot -DPOT=po/kazoemi.pot -P updatepot.cmake
# Puts the freshly extracted template in place only when its messages differ from the one there,
# so that running kazoemi-pot with nothing new changes no file (only its date would).
file(READ ${NEW} fresh)
set(old "")
if(EXISTS ${POT})
  file(READ ${POT} old)
endif()
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "" fresh_undated "${fresh}")
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"" "" old_undated "${old}")
if(NOT fresh_undated STREQUAL old_undated)
  file(COPY_FILE ${NEW} ${POT})
endif()
file(REMOVE ${NEW})
