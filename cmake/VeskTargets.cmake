# Shared helpers for declaring our targets.

# vesk_own_target(<target>): our warning set and the 32-bit checks.
function(vesk_own_target tgt)
  target_compile_options(${tgt} PRIVATE ${VESK_WARNINGS})
endfunction()

# Include folders the system itself may use. The control faces of the stand-ins live
# under platform/<name>/ and are reachable only through VESK_TEST_INCLUDES.
set(VESK_SYSTEM_INCLUDES
  ${CMAKE_SOURCE_DIR}/include
  ${CMAKE_SOURCE_DIR}/Vesk/source
  ${CMAKE_SOURCE_DIR}/platform/include)
set(VESK_TEST_INCLUDES ${CMAKE_SOURCE_DIR})
