Placeholder of the demo disc: the home-button menu stand-in reads this file (whole 32-byte blocks) but uses nothing of it.
     