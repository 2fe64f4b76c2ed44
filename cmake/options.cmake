# The language standard, the warnings and the arithmetic that every target of the project
# is compiled with: tmom_target_options(<target>) sets them on the target itself.
option(TMOM_WERROR "Treat warnings as errors" OFF)
option(TMOM_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TMOM_TSAN "Build with ThreadSanitizer" OFF)
if(TMOM_SANITIZE AND TMOM_TSAN)
  message(FATAL_ERROR "TMOM_SANITIZE and TMOM_TSAN do not go together: build them in two folders")
endif()

set(TMOM_WARNINGS -Wall -Wextra -Wshadow -Wconversion -Wold-style-cast -Wdouble-promotion)

# 32-bit x86: the x87 unit keeps float and double results in its own 80-bit registers and
# rounds them when they are stored, so a value's digits would depend on where the compiler
# spills it.  Every target is compiled for SSE2 arithmetic there (as on x86-64), which rounds
# each operation to its type; fields.cpp refuses to compile where FLT_EVAL_METHOD is not 0.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("#ifndef __i386__\n#error not 32-bit x86\n#endif\nint main() {}"
                          TMOM_TARGET_X86_32)
set(TMOM_ARITHMETIC -ffp-contract=off)
if(TMOM_TARGET_X86_32)
  list(APPEND TMOM_ARITHMETIC -msse2 -mfpmath=sse)
endif()

function(tmom_target_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE ${TMOM_WARNINGS})
  # Every multiply and add rounds on its own: no build fuses them (a fused result rounds
  # once where the 32-bit rules round twice).
  target_compile_options(${target} PRIVATE ${TMOM_ARITHMETIC})
  if(TMOM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TMOM_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                              -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TMOM_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
endfunction()
