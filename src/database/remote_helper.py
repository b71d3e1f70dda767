# The remote helper program (placeholder).
