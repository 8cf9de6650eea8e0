// The order in which the SQL service carries out execute, select and close: tickets, the turn, the straight path.
// Standard library only; the contract is in command_order.h.
#include "services/sql/command_order.h"

#include <algorithm>

namespace vantrel::services::sql {

void CommandOrder::take_off() {
  std::lock_guard lk(flight_mutex_);
  ++in_flight_;
}

void CommandOrder::land() {
  std::lock_guard lk(flight_mutex_);
  --in_flight_;
  flight_landed_.notify_all();
}

void CommandOrder::wait_landed() {
  std::unique_lock lk(flight_mutex_);
  flight_landed_.wait(lk, [&] { return in_flight_ == 0; });
}

CommandOrder::Ticket CommandOrder::take() {
  std::lock_guard lk(mutex_);
  return next_ticket_++;
}

bool CommandOrder::ready(Ticket ticket) {
  std::lock_guard lk(mutex_);
  return serving_ == ticket;
}

void CommandOrder::wait(Ticket ticket) {
  std::unique_lock lk(mutex_);
  turn_.wait(lk, [&] { return serving_ == ticket; });
}

void CommandOrder::end() {
  std::lock_guard lk(mutex_);
  ++serving_;
  skip_abandoned();
}

void CommandOrder::abandon(Ticket ticket) {
  std::lock_guard lk(mutex_);
  abandoned_.push_back(ticket);
  skip_abandoned();
}

void CommandOrder::skip_abandoned() {
  for (auto found = std::find(abandoned_.begin(), abandoned_.end(), serving_); found != abandoned_.end();
       found = std::find(abandoned_.begin(), abandoned_.end(), serving_)) {
    abandoned_.erase(found);
    ++serving_;
  }
  turn_.notify_all();
}

}  // namespace vantrel::services::sql
