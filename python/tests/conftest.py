"""Headless runs: the library renders off-screen when DISPLAY is empty."""
import os
import sys
from pathlib import Path

os.environ["DISPLAY"] = ""
# The package from this source tree, whether or not it is installed.
sys.path.insert(0, str(Path(__file__).resolve().parent.parent))
