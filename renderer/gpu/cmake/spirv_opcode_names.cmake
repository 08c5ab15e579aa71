# Writes a table of {opcode, "name"} from the installed SPIR-V C++ header: the first name of each
# number, in ascending order. Usage: cmake -DINPUT=spirv.hpp -DOUTPUT=names.h -P this file.
file(STRINGS ${INPUT} lines REGEX "^    Op[A-Za-z0-9_]+ = [0-9]+,$")
set(seen "")
set(body "")
foreach(line ${lines})
    string(REGEX MATCH "Op[A-Za-z0-9_]+" name "${line}")
    string(REGEX MATCH "[0-9]+" number "${line}")
    list(FIND seen ${number} found)
    if(found EQUAL -1)
        list(APPEND seen ${number})
        string(APPEND body "    {${number}u, \"${name}\"},\n")
    endif()
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the SPIR-V grammar header.\n#pragma once\n\n"
     "struct SpirvOpcodeName {\n    unsigned opcode;\n    const char* name;\n};\n\n"
     "static const SpirvOpcodeName spirvOpcodeNames[] = {\n${body}};\n")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
