// Result pairs: [null, value] on success, [error, null] on failure.
// Callers decide by the first element alone; a success's value may itself be null.
import { AppError, type AppErrorInit } from './errors';

export type Result<T> = [null, T] | [AppError, null];

export function ok<T>(value: T): Result<T> {
  return [null, value];
}

/** A failure; given an existing AppError, a new one with its code, message and details. */
export function err<T = never>(init: AppErrorInit | AppError): Result<T> {
  const error =
    init instanceof AppError
      ? new AppError({ code: init.code, message: init.message, details: init.details })
      : new AppError(init);
  return [error, null];
}
