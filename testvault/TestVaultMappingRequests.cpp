/*
 * Serves the admin requests that read or store the drawing-info record and the CAD and OLE
 * mappings. Run receives a gate code the caller has already decided. A get writes a presence word,
 * then the record only if the gate is kOk. A set reads its presence word and record first, then
 * returns the gate on refusal or kInvalidRequest for an absent record, and otherwise stores it.
 */
#include "testvault/TestVaultMappingRequests.h"

#include "testvault/TestVaultProperties.h"
#include "testvault/TestVaultReader.h"
#include "testvault/TestVaultState.h"
#include "testvault/TestVaultWriter.h"

bool TestVaultMappingRequests::Serves(int request)
{
    switch (request) {
    case kGetAcadDrawingInfo:
    case kSetAcadDrawingInfo:
    case kSetOleMappingInfo:
    case kGetOleMappingInfo:
    case kSetQvMappingInfo:
    case kGetQvMappingInfo:
        return true;
    default:
        return false;
    }
}

qint32 TestVaultMappingRequests::Run(int request, TestVaultReader& in, TestVaultState& state, qint32 gate,
                                     TestVaultWriter& fields)
{
    // gate holds any refusal found before the body; only kOk lets a get answer or a set store.
    const bool ok = gate == TestVaultState::kOk;
    switch (request) {
    case kGetAcadDrawingInfo:
    case kGetOleMappingInfo:
    case kGetQvMappingInfo:
        // A vault that never stored one answers the empty record.
        fields.Int(ok ? 1 : 0);
        if (!ok)
            break;
        // The get codes choose what to write: drawing info for its own code, the CAD mapping for
        // the Qv code, and the OLE mapping otherwise.
        if (request == kGetAcadDrawingInfo)
            TestVaultProperties::DrawingInfo(state).Write(fields);
        else
            WriteMapping(fields, request == kGetQvMappingInfo ? TestVaultProperties::CadMapping(state)
                                                              : TestVaultProperties::OleMapping(state));
        break;
    default: {
        // The record is read whole before the gate is looked at: a refused
        // write still consumes its body.
        const bool present = in.Int() != 0;
        TestVaultDrawingInfo drawings;
        TestVaultMapping mapping;
        if (present) {
            if (request == kSetAcadDrawingInfo)
                drawings.Read(in);
            else
                mapping = ReadMapping(in);
        }
        if (!ok)
            return gate;
        // Reached only when the gate accepted: a record sent as absent is refused rather than
        // stored as empty.
        if (!present)
            return TestVaultState::kInvalidRequest;
        // The Qv set code stores the CAD mapping and the OLE set code the OLE mapping, mirroring
        // the get side.
        if (request == kSetAcadDrawingInfo)
            TestVaultProperties::SetDrawingInfo(state, drawings);
        else if (request == kSetQvMappingInfo)
            TestVaultProperties::SetCadMapping(state, mapping);
        else
            TestVaultProperties::SetOleMapping(state, mapping);
        break;
    }
    }
    return gate;
}
