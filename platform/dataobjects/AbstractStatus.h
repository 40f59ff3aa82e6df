#pragma once

namespace quendle::dataobjects {

// Status1 of an abstract: where it stands.
enum AbstractStatus : int {
    kStatusVoid = 97,
    kStatusNonAnalytic = 98,
    kStatusPending = 99,
    kStatusFiledNewPatient = 101,
    kStatusFiledNewTumor = 102,
    kStatusFiledNewFacility = 103,
};

// A Status1 above this value: the abstract is filed in a case.
constexpr int kStatusFiledAbove = 100;

// Status2 of an abstract: the reason it is pending; 0 when none.
constexpr int kNoPendingReason = 0;

} // namespace quendle::dataobjects
