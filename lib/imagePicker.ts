// Picking one image: on the desktop a file chooser limited to images, without editing.

export interface PickedImage {
  file: Blob;
  name: string;
  type: string;
}

/** The desktop grants the chooser without asking. */
export async function requestMediaLibraryPermission(): Promise<boolean> {
  return typeof document !== 'undefined';
}

/** Opens the chooser; null when the user cancels. Call it within the press so the web view allows it. */
export function pickImage(): Promise<PickedImage | null> {
  if (typeof document === 'undefined') return Promise.resolve(null);
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'image/*';
    input.style.display = 'none';
    let done = false;
    const finish = (value: PickedImage | null) => {
      if (done) return;
      done = true;
      input.remove();
      resolve(value);
    };
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      finish(file ? { file, name: file.name, type: file.type } : null);
    });
    input.addEventListener('cancel', () => finish(null));
    document.body.appendChild(input);
    input.click();
  });
}
