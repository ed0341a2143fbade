// Haptic feedback. The web view has no vibration to give, so both are no-ops that callers need not await.
export function hapticSuccess(): void {}
export function hapticImpact(): void {}
