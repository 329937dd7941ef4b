# Converts the UTF-8 text IN to code page 932 with CR LF line ends in OUT.
# A character that the code page lacks stops the build instead of turning into '?'.
find_program(ICONV iconv REQUIRED)
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\r" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUT}.utf8 "${text}")
execute_process(COMMAND ${ICONV} -f UTF-8 -t CP932 ${OUT}.utf8
  OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc ERROR_VARIABLE err)
file(REMOVE ${OUT}.utf8)
if(NOT rc EQUAL 0)
  file(REMOVE ${OUT}.tmp)
  message(FATAL_ERROR "${IN}: not representable in code page 932: ${err}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
