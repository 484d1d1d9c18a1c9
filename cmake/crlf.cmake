# Copies the text file IN to OUT with CR LF line ends, as Windows editors
# expect, and with -DBOM=ON the UTF-8 byte-order mark first, by which
# Notepad before Windows 10 (1903) tells UTF-8 from the ANSI code page:
#   cmake -DIN=file -DOUT=file [-DBOM=ON] -P crlf.cmake
file(READ "${IN}" text)
string(ASCII 239 187 191 bom)
string(REGEX REPLACE "^${bom}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
if(BOM)
  set(text "${bom}${text}")
endif()
file(WRITE "${OUT}" "${text}")
