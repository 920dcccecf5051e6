#pragma once

// ZELMO_UNITY_ID names a namespace of one source alone within its unity batch (CMake's
// UNITY_BUILD_UNIQUE_ID, cmake/zelmo_unity.cmake). A source whose file-local name another source
// of its batch also declares keeps it in `namespace { namespace ZELMO_UNITY_ID { ... } }` and
// uses it as `ZELMO_UNITY_ID::name`: a using-directive would stay in force for the sources after
// it in the batch, and the name would be ambiguous there. Compiled alone, the source needs no
// such name.
#ifndef ZELMO_UNITY_ID
#define ZELMO_UNITY_ID zelmo_alone
#endif
