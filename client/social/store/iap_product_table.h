// The purchase module's product table: the store's products as the server lists them. Held by
// the stage proc for its life; the list and the purchase flow come with the store feature.
#pragma once

class CIapProductTable {};
