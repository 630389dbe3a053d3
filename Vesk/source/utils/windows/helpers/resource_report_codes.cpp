#include "utils/windows/helpers/resource_report_codes.h"

#include "config/resources/resource_actions.h"

uint32_t GetReportObjectType(solvik::vesk::CResourcePtr resource) {
  if (!resource) return solvik::vesk::kObjectTypeFile;
  return solvik::vesk::getResourceObjectType(*resource);
}

uint32_t GetResourceAction(solvik::vesk::CResourcePtr resource) {
  if (!resource) return 0;
  return solvik::vesk::getResourceAction(*resource);
}
