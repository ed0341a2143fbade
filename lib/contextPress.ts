// The desktop's ways to a long press: a right click, and the context-menu key or Shift+F10 on the focused
// control. The web view turns each into one context-menu event on the control, which does what the long
// press does, through the same handler (its texts and checks included), instead of opening its own menu.
export function contextPress(longPress: () => void): object {
  return {
    onContextMenu: (e: { preventDefault(): void }) => {
      e.preventDefault();
      longPress();
    },
  };
}
