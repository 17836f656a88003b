#pragma once

#include "datamodel/account_brows_payload_params.h"

struct BrowsAccountsEvent {
    AccountBrowsPayloadParams params;
};

// Load the master list.
struct BrowsStarted : BrowsAccountsEvent {};
// Load the detail list of one master row.
struct BrowsMasterCodeRequested : BrowsAccountsEvent {};
