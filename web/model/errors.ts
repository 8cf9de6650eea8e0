// Application errors: a code, a message (the code when none is given) and optional details.
// getErrorMessage turns any failure into a text and never throws.

export interface AppErrorInit {
  code: string;
  message?: string;
  details?: Record<string, unknown>;
}

export class AppError extends Error {
  readonly code: string;
  readonly details?: Record<string, unknown>;

  constructor(init: AppErrorInit) {
    super(init.message ? init.message : init.code);
    this.name = 'AppError';
    this.code = init.code;
    if (init.details !== undefined) this.details = init.details;
  }
}

/** An AppError made from any caught failure. */
export class TechnicalError extends AppError {
  readonly cause: unknown;

  constructor(cause: unknown) {
    super({ code: 'TECHNICAL_ERROR', message: getErrorMessage(cause) });
    this.name = 'TechnicalError';
    this.cause = cause;
  }
}

export function getErrorMessage(failure: unknown): string {
  try {
    if (failure instanceof AppError) return `${failure.code}: ${failure.message}`;
    if (failure instanceof Error) return failure.message;
    if (typeof failure === 'string') return failure;
  } catch {
    // A hostile getter: fall through to the generic text.
  }
  return 'Unknown error';
}
