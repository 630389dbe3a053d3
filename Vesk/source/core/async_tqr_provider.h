// The cloud-reputation requests of the categorization: the operations waiting for the
// product's cloud answer about a module.
#pragma once

#include "core/async_data_provider.h"
#include "vesk_platform/product_services.h"

namespace solvik::vesk {

class AsyncTQRProvider2 : public AsyncDataProvider<product::VeskInfoExtended, product::IModuleTqrInfoProvider2,
                                                   product::IModuleTqrInfoCallback2, AsyncTQRProvider2> {
 public:
  using AsyncDataProvider::AsyncDataProvider;
};

}  // namespace solvik::vesk
