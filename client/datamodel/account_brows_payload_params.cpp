#include "datamodel/account_brows_payload_params.h"

void AccountBrowsPayloadParams::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("fromDate").value(fromDate);
    out.key("toDate").value(toDate);
    out.key("fromNumber").value(fromNumber);
    out.key("toNumber").value(toNumber);
    out.key("voucherType").value(voucherType);
    out.key("voucherState").value(voucherState);
    out.key("tenantID").value(tenantID);
    out.key("masterCode").value(masterCode);
    out.key("masterLevel").value(masterLevel);
    out.key("slaveLevel").value(slaveLevel);
    out.key("includeEmptyCodes").value(includeEmptyCodes);
    out.endObject();
}
