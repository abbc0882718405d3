// The reward ids of rewarded advertisements: the number a request names and by which the
// dispatcher (PexaAdsManager::DispatchReward) finds the one handler of the reward. The numbers
// are part of the game's outside interface (placements and analytics carry them).
#pragma once

namespace kicks {

struct Reward {
  enum Id : int {
    AdditionMoney = 0,    // the start-money upgrade
    IncomeSelling = 1,    // the resell-income upgrade
    RoomItemFirst = 2,    // showroom items, each by its ADDID ...
    RoomItemLast = 13,    // ... up to here
    ShoeSize = 14,        // saving a shoe size
    CashMachine = 15,     // the showroom's cash machine
    SpinMultiplier = 16,  // the bonus spin at a sale
    Repair = 17,          // repairing spoiled shoes before keeping them
    RareShoesFirst = 18,  // collection shelves' rare variants, each by its ADID ...
    RareShoesLast = 20,   // ... up to here
    NewCloset = 21,       // a new closet when every box is full
  };
};

}  // namespace kicks
