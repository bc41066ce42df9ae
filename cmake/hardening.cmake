# Hardening of the program (its library and its executable) in every build
# but the sanitized ones, whose runtimes take the place of these checks: the
# flags that Debian builds its packages with, each where the compiler has it.
#
# Linux: position-independent (PIE), relocations read-only after start-up
# and bound at once (-z relro -z now), buffer checks in the C library
# (_FORTIFY_SOURCE=2, where the compiler optimizes), stack canaries
# (-fstack-protector-strong), stack-clash probes and, on x86, control-flow
# protection (-fcf-protection). Windows: a relocatable image at a random
# 64-bit base (ASLR with high entropy) and no executable data (DEP).
# .ci/check_packages checks the built files for them.
option(ZODIDEZI_HARDENING "Build the program with the compiler's and linker's hardening flags" ON)

set(zodidezi_hardening_compile "")
set(zodidezi_hardening_link "")
if(ZODIDEZI_HARDENING AND NOT ZODIDEZI_SANITIZE AND NOT ZODIDEZI_FUZZ AND NOT MSVC)
  if(WIN32)
    set(zodidezi_hardening_link -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  else()
    include(CheckCXXCompilerFlag)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
    foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
      string(MAKE_C_IDENTIFIER "zodidezi_has${flag}" known)
      check_cxx_compiler_flag(${flag} ${known})
      if(${known})
        list(APPEND zodidezi_hardening_compile ${flag})
      endif()
    endforeach()
    list(APPEND zodidezi_hardening_compile $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>
                                           $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    set(zodidezi_hardening_link -Wl,-z,relro -Wl,-z,now)
  endif()
endif()

# Hardens one target of the program; the tests are not shipped and go without.
# The library is compiled as position-independent code for an executable
# (-fPIE), as the program is: -fPIC, CMake's choice for a library, would
# give up optimizations that only a shared library needs to give up.
function(zodidezi_hardening target)
  if(zodidezi_hardening_compile OR zodidezi_hardening_link)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE" OR WIN32)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    else()
      target_compile_options(${target} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
    endif()
    target_compile_options(${target} PRIVATE ${zodidezi_hardening_compile})
    target_link_options(${target} PRIVATE ${zodidezi_hardening_link})
  endif()
endfunction()
