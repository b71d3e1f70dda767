# Writes INPUT as a C++ byte array defining remoteHelperProgramText().
file(READ "${INPUT}" content HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${content}")
file(WRITE "${OUTPUT}"
"#include <QByteArray>\n\nnamespace {\nconst char kProgram[] = {${bytes} 0};\n}\n\n"
"QByteArray remoteHelperProgramText()\n{\n    return QByteArray(kProgram, sizeof(kProgram) - 1);\n}\n")
