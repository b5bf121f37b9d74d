# Fails when the desktop entry registers the program as a handler of any file type.
file(STRINGS ${ENTRY} claims REGEX "^MimeType=")
if(claims)
  message(FATAL_ERROR "${ENTRY} claims file types: ${claims}")
endif()
