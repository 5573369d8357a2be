// Filled in as this part lands.
