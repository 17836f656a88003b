#include "datamodel/account_tree_params.h"

void AccountTreeParams::writeJson(JsonWriter& out) const {
    out.beginObject();
    out.key("queryParam").value(queryParam);
    out.key("tenantID").value(tenantID);
    out.key("fiscalYearID").value(fiscalYearID);
    out.key("nodeCode").value(nodeCode);
    out.key("nodeType").value(nodeType);
    out.endObject();
}
