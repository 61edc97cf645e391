#pragma once
// The admin requests of the property mappings (CAD 1060/1061, OLE
// 1058/1059) and of the title-block definitions with their search options
// (1052/1051). A write is read as a record before anything is kept, so a
// malformed one changes nothing; a read answers what the request port's 77,
// 78 and 71 answer.

#include <QtGlobal>

class TestVaultReader;
class TestVaultState;
class TestVaultWriter;

namespace TestVaultMappingRequests {
constexpr int kGetAcadDrawingInfo = 1051;
constexpr int kSetAcadDrawingInfo = 1052;
constexpr int kSetOleMappingInfo = 1058;
constexpr int kGetOleMappingInfo = 1059;
constexpr int kSetQvMappingInfo = 1060;
constexpr int kGetQvMappingInfo = 1061;

bool Serves(int request);
// Reads the body after its request word, runs it unless gate holds a
// refusal and writes the reply's fields; the reply code.
qint32 Run(int request, TestVaultReader& in, TestVaultState& state, qint32 gate, TestVaultWriter& fields);
} // namespace TestVaultMappingRequests
