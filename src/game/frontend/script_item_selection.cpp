// Item shop controller.
#include "game/frontend/script_item_selection.h"

#include "engine/accessibility.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "game/frontend/unlock_list.h"
#include "game/level/sound_manager.h"
#include "game/state/pref_keys.h"

namespace game {

namespace {
// Runs a shop where coins buy a random locked look. Ownership, balance, unlock count and the
// chosen look live in stored preferences, and the members are working copies. Opening the shop
// applies the scene switches, then works out the price before drawing the locks, because the lock
// captions print that price. A purchase stores its results and repeats the same price and status
// steps, while the frame update keeps the balance and the unlock button current.
UnlockList items_of(const Script_ItemSelection& s) { return UnlockList{keys::Unlocked_Item, &s.Item}; }
} // namespace

void Script_ItemSelection::start() {
    engine::time().time_scale = 1.0f;
    engine::Engine::current().audio().set_master_volume(1.0f);
    auto list = items_of(*this);
    list.apply_switches(Lock_Items, Unlock_Items, Unlock_Limited, No_Of_Items);
    // Written after the switches, so look 0 ends up unlocked whatever they stored.
    engine::prefs().set_int(list.key(0), 1);
    Unlocked_ItemCount = keys::read_int(engine::prefs(), keys::Unlocked_ItemCount);
    ItemPrice();
    ItemStatus();
    // The look in use is marked as the shop opens, not only after a new choice.
    Selected_Status();
}

void Script_ItemSelection::ItemStatus() {
    // Runs first, because the loop below decides from each button's interactable flag whether its
    // caption shows.
    items_of(*this).show_status();
    // A locked look says what it takes: the next unlock's price (the unlock button draws which look it opens).
    for (auto& item : Item) {
        if (!item) continue;
        for (auto* child : item->game_object().transform().children()) {
            auto& o = child->game_object();
            if (o.name != "Cost") continue;
            o.set_active(!item->interactable);
            if (auto* t = o.get_component<engine::Text>()) t->text = "Unlock: " + std::to_string(Item_Price);
        }
    }
}

// Keeps the unlock button and the notification in step: both are on exactly when a purchase is
// possible. Both refs must be set before this runs.
void Script_ItemSelection::offer(bool can_buy) {
    Unlock->interactable = can_buy;
    Notification->set_active(can_buy);
}

void Script_ItemSelection::ItemPrice() {
    MyBalance = keys::read_int(engine::prefs(), keys::MyBalance);
    if (Balance_Text) Balance_Text->text = std::to_string(MyBalance);
    const int n = Unlocked_ItemCount, L = static_cast<int>(Item.size());
    // Each unlock adds 25 to the price: 100 with none, 350 after ten, 1200 after 44.
    if (n >= 0 && n <= 44) Item_Price = 100 + 25 * n;
    if (MyBalance < Item_Price) {
        offer(false);
    } else if (n < L - 1) {
        // Look 0 is opened without a purchase and is not counted, so ten looks allow nine
        // purchases: n = 8 still offers one, n = 9 does not.
        offer(true);
    } else {
        offer(false);
        Price_Text->game_object().set_active(false);
    }
    Price_Text->text = std::to_string(Item_Price);
}

void Script_ItemSelection::update() {
    auto& prefs = engine::prefs();
    if (IsTesting) {
        IsTesting = false;
        prefs.set_int(keys::MyBalance, 999999);
        MyBalance = keys::read_int(prefs, keys::MyBalance);
    }
    if (Reset) {
        Reset = false;
        prefs.set_int(keys::MyBalance, 0);
        items_of(*this).lock_all();
        prefs.set_int(keys::MySelected_Item, 0);
        prefs.set_int(keys::Unlocked_ItemCount, 0);
        prefs.set_int(items_of(*this).key(0), 1);
    }
    MyBalance = keys::read_int(prefs, keys::MyBalance);
    Balance_Text->text = std::to_string(MyBalance);
    // The same rule as in ItemPrice(), negated and applied every frame, so the button follows a
    // balance that changes while the shop is open.
    offer(!(MyBalance < Item_Price || Unlocked_ItemCount >= static_cast<int>(Item.size()) - 1));
}

void Script_ItemSelection::UnlockRandom() {
    auto list = items_of(*this);
    const int L = list.size();
    // An owned draw only leads to a new draw while some look is still locked: a loop with the same
    // draws as repeating the whole purchase would make, without growing the stack.
    for (;;) {
        if (MyBalance < Item_Price) {
            offer(false);
            return;
        }
        offer(Unlocked_ItemCount < L - 1);
        RandomNumer = engine::random().range(0, L);
        UnlockOnce = false;
        if (L == 0) return;
        if (keys::read_int(engine::prefs(), list.key(RandomNumer)) == 1) {
            UnlockOnce = true;
            bool any_locked = false;
            for (int i = 0; i < L && !any_locked; ++i) any_locked = keys::read_int(engine::prefs(), list.key(i)) == 0;
            if (!any_locked) return;
            continue;
        }
        engine::prefs().set_int(list.key(RandomNumer), 1);
        MyBalance -= Item_Price;
        engine::prefs().set_int(keys::MyBalance, MyBalance);
        ++Unlocked_ItemCount;
        engine::prefs().set_int(keys::Unlocked_ItemCount, Unlocked_ItemCount);
        ItemPrice();
        ItemStatus();
        // The tile that lost its padlock says it to a sighted player; a screen reader hears it.
        if (RandomNumer < static_cast<int>(Item.size()) && Item[static_cast<std::size_t>(RandomNumer)])
            engine::announce("Unlocked: " + engine::accessible_name(*Item[static_cast<std::size_t>(RandomNumer)]));
        return;
    }
}

void Script_ItemSelection::Set_Item(int Item_Id) {
    play_ClickSound();
    engine::prefs().set_int(keys::MySelected_Item, Item_Id);
    Selected_Status();
}

void Script_ItemSelection::Selected_Status() { items_of(*this).show_selected(keys::MySelected_Item); }

void Script_ItemSelection::play_ClickSound() { sound::play_gated(clickSound); }

} // namespace game
