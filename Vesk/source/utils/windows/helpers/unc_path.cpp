#include "utils/windows/helpers/unc_path.h"

namespace solvik::vesk {

bool IsUncPath(const oru::wstring_t& path) {
  return path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
}

}  // namespace solvik::vesk
