#include "config/resources/resource_action_table.h"

namespace solvik::vesk {

const PrivilegeActionRow kPrivilegeActionTable[kPrivilegeTypeCount] = {
    {7, 5},  // type 1
    {8, 5},  // type 2
    {16, 5},  // type 3
    {17, 5},  // type 4
    {18, 0},  // type 5
    {15, 3},  // type 6
    {49, 1},  // type 7
    {20, 1},  // type 8
    {21, 5},  // type 9
    {22, 0},  // type 10
    {23, 5},  // type 11
    {24, 31},  // type 12
    {48, 5},  // type 13
    {26, 5},  // type 14
    {27, 0},  // type 15
    {28, 1},  // type 16
    {29, 1},  // type 17
    {50, 5},  // type 18
    {31, 41},  // type 19
    {32, 5},  // type 20
    {33, 0},  // type 21
    {34, 5},  // type 22
    {35, 42},  // type 23
    {36, 3},  // type 24
    {37, 28},  // type 25
    {38, 28},  // type 26
    {39, 28},  // type 27
    {41, 3},  // type 28
    {42, 0},  // type 29
    {46, 0},  // type 30
    {kNoAction, 5},  // type 31
    {44, 28},  // type 32
    {45, 5},  // type 33
    {51, 5},  // type 34
    {59, 51},  // type 35
    {58, 50},  // type 36
    {57, 49},  // type 37
    {56, 48},  // type 38
    {55, 47},  // type 39
    {54, 46},  // type 40
    {53, 45},  // type 41
    {52, 44},  // type 42
    {60, 52},  // type 43
    {kNoAction, 5},  // type 44
    {61, 57},  // type 45
    {kNoAction, 5},  // type 46
    {kNoAction, 5},  // type 47
    {kNoAction, 5},  // type 48
    {kNoAction, 5},  // type 49
    {64, 58},  // type 50
    {kNoAction, 5},  // type 51
    {65, 59},  // type 52
};

const PrivilegeActionRow* findPrivilegeAction(uint32_t type) {
  if (type < kFirstPrivilegeType || type - kFirstPrivilegeType >= kPrivilegeTypeCount) return nullptr;
  return &kPrivilegeActionTable[type - kFirstPrivilegeType];
}

}  // namespace solvik::vesk
