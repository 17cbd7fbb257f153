# JNI native methods of libvellicor_ffi.
#
# The JVM binds a native method by an exported symbol spelled from the Java
# package, class and method names, so the symbols follow the host plugins'
# base packages, set here as cache options. The names go to
#   - VELLICOR_JNI_EXPORTS: the version script and the ABI test list them;
#   - generated/vellicor_jni_names.h: the bridge defines its functions under them.
# jni.h is the JDK's own, found through FindJNI; without a JDK the bridge
# uses src/jni_types.h, the few JNI declarations it needs (VELLICOR_JNI_HEADER
# forces either). Only headers are used: the library does not link against
# the JVM, which is already loaded by the host.

include(${PROJECT_SOURCE_DIR}/cmake/JniMangle.cmake)

set(VELLICOR_JNI_ENGINE_PACKAGE "com.vellicor" CACHE STRING
    "Base Java package of the block-machine plugin; VornNativeEngine is in <base>.core.services.nativeengine")
set(VELLICOR_JNI_BRIDGE_PACKAGE "com.quorvane" CACHE STRING
    "Base Java package of the suite plugin; NativeEngineBridge is in <base>.core.nativeengine")
foreach(pkg IN ITEMS VELLICOR_JNI_ENGINE_PACKAGE VELLICOR_JNI_BRIDGE_PACKAGE)
  if(NOT "${${pkg}}" MATCHES "^[^.;/\\[]+(\\.[^.;/\\[]+)*$")
    message(FATAL_ERROR "${pkg}='${${pkg}}' is not a dotted Java package name")
  endif()
endforeach()

set(VELLICOR_JNI_ENGINE_CLASS "${VELLICOR_JNI_ENGINE_PACKAGE}.core.services.nativeengine.VornNativeEngine")
set(VELLICOR_JNI_BRIDGE_CLASS "${VELLICOR_JNI_BRIDGE_PACKAGE}.core.nativeengine.NativeEngineBridge")

jni_short_name(VELLICOR_JNI_ENGINE_SUM_SATURATING ${VELLICOR_JNI_ENGINE_CLASS} nativeSumSaturating)
jni_short_name(VELLICOR_JNI_ENGINE_ABI_VERSION ${VELLICOR_JNI_ENGINE_CLASS} nativeAbiVersion)
jni_short_name(VELLICOR_JNI_ENGINE_MARKET_PRICE ${VELLICOR_JNI_ENGINE_CLASS} nativeCalculateMarketPrice)
jni_short_name(VELLICOR_JNI_BRIDGE_BOSS_AURA ${VELLICOR_JNI_BRIDGE_CLASS} nativeCheckBossAura)
jni_short_name(VELLICOR_JNI_BRIDGE_EVALUATE_CLOCK ${VELLICOR_JNI_BRIDGE_CLASS} nativeEvaluateClock)
jni_short_name(VELLICOR_JNI_BRIDGE_SUM_SATURATING ${VELLICOR_JNI_BRIDGE_CLASS} nativeSumSaturating)

set(VELLICOR_JNI_EXPORTS
    ${VELLICOR_JNI_ENGINE_SUM_SATURATING} ${VELLICOR_JNI_ENGINE_ABI_VERSION}
    ${VELLICOR_JNI_ENGINE_MARKET_PRICE} ${VELLICOR_JNI_BRIDGE_BOSS_AURA}
    ${VELLICOR_JNI_BRIDGE_EVALUATE_CLOCK} ${VELLICOR_JNI_BRIDGE_SUM_SATURATING}
    CACHE INTERNAL "")

# The same names for the JNI glue, which calls these methods through dlsym
# so that every class loader of the Java binding can reach them.
set(VELLICOR_JNI_METHOD_SYMBOLS
    VornNativeEngine.nativeSumSaturating=${VELLICOR_JNI_ENGINE_SUM_SATURATING}
    VornNativeEngine.nativeAbiVersion=${VELLICOR_JNI_ENGINE_ABI_VERSION}
    VornNativeEngine.nativeCalculateMarketPrice=${VELLICOR_JNI_ENGINE_MARKET_PRICE}
    NativeEngineBridge.nativeCheckBossAura=${VELLICOR_JNI_BRIDGE_BOSS_AURA}
    NativeEngineBridge.nativeEvaluateClock=${VELLICOR_JNI_BRIDGE_EVALUATE_CLOCK}
    NativeEngineBridge.nativeSumSaturating=${VELLICOR_JNI_BRIDGE_SUM_SATURATING}
    CACHE INTERNAL "")

set(VELLICOR_JNI_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/src/vellicor_jni_names.h.in
               ${VELLICOR_JNI_GENERATED_DIR}/vellicor_jni_names.h @ONLY)

set(VELLICOR_JNI_HEADER "auto" CACHE STRING
    "jni.h of the JNI methods: auto (the JDK's if found, else the bundled one), jdk or bundled")
set_property(CACHE VELLICOR_JNI_HEADER PROPERTY STRINGS auto jdk bundled)
if(NOT VELLICOR_JNI_HEADER MATCHES "^(auto|jdk|bundled)$")
  message(FATAL_ERROR "VELLICOR_JNI_HEADER='${VELLICOR_JNI_HEADER}' is not auto, jdk or bundled")
endif()

# Pick the JDK deterministically: an explicit JAVA_HOME (cache or
# environment) wins, else the JDK of the javac found on PATH, so a second JDK
# installed elsewhere on the machine is never picked up by search order.
# The JDK is still looked for with the bundled header forced, for the test
# that checks that header against the JDK's.
if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
  find_program(VELLICOR_JAVAC javac)
  if(VELLICOR_JAVAC)
    file(REAL_PATH ${VELLICOR_JAVAC} javac_real)
    get_filename_component(jdk_bin ${javac_real} DIRECTORY)
    get_filename_component(jdk_home ${jdk_bin} DIRECTORY)
    set(JAVA_HOME ${jdk_home} CACHE PATH "JDK for jni.h, javac and the JVM tests")
  endif()
endif()
# Headers only; the JVM component (in every JDK, headless included) is the
# one FindJNI must be given, AWT would need a full desktop JRE.
if(VELLICOR_JNI_HEADER STREQUAL "jdk")
  find_package(JNI REQUIRED COMPONENTS JVM)
else()
  find_package(JNI COMPONENTS JVM)
endif()

set(VELLICOR_JNI_INCLUDE_DIRS ${VELLICOR_JNI_GENERATED_DIR})
if(VELLICOR_JNI_HEADER STREQUAL "bundled" OR NOT JNI_FOUND)
  set(VELLICOR_JNI_DEFINITIONS VELLICOR_JNI_BUNDLED_HEADER)
  list(APPEND VELLICOR_JNI_INCLUDE_DIRS ${CMAKE_CURRENT_SOURCE_DIR}/src)
  message(STATUS "JNI methods use the bundled jni_types.h")
else()
  set(VELLICOR_JNI_DEFINITIONS "")
  list(APPEND VELLICOR_JNI_INCLUDE_DIRS ${JAVA_INCLUDE_PATH} ${JAVA_INCLUDE_PATH2})
endif()
