#pragma once
// What the summary request answers for no document at all: the values a new
// document would get, its first revision among them.

#include "testvault/TestVaultDocumentRecords.h"

class TestVaultState;

TestVaultDocumentSummary TestVaultDocumentDefaults(const TestVaultState& state);
